ticktock; tickrock;
